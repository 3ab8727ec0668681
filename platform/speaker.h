#pragma once

namespace quivex::platform {

class Speaker {
public:
    virtual ~Speaker() = default;
    // Sounds the short warning tone in the background and returns at once.
    virtual void Beep() = 0;
};

}  // namespace quivex::platform
