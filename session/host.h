#pragma once

#include "platform/local_screen.h"
#include "platform/platform.h"

namespace quivex {

// The machine this run is served by, bound for the length of one run.
platform::Platform& Host();
platform::LocalScreen& Screen();

class HostBinding {
public:
    explicit HostBinding(platform::Platform& host);
    ~HostBinding();
    HostBinding(const HostBinding&) = delete;
    HostBinding& operator=(const HostBinding&) = delete;

private:
    platform::LocalScreen screen_;
};

}  // namespace quivex
