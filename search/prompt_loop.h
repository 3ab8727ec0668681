#pragma once

namespace quivex {

// Asks for one query after another until the session ends; never returns.
[[noreturn]] void PromptLoop();

}  // namespace quivex
