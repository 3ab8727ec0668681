/*
 * Keeps two file-wide pointers that a HostBinding sets and clears, so Host() and Screen() may be
 * called only during its lifetime.
 */
#include "session/host.h"

#include <cassert>

namespace quivex {
namespace {

platform::Platform* boundHost = nullptr;
platform::LocalScreen* boundScreen = nullptr;

}  // namespace

platform::Platform& Host() {
    assert(boundHost != nullptr);
    return *boundHost;
}

platform::LocalScreen& Screen() {
    assert(boundScreen != nullptr);
    return *boundScreen;
}

HostBinding::HostBinding(platform::Platform& host) : screen_(host.console) {
    boundHost = &host;
    boundScreen = &screen_;
}

// Clears both pointers unconditionally, so bindings must not overlap: one ending would unbind the
// other.
HostBinding::~HostBinding() {
    boundHost = nullptr;
    boundScreen = nullptr;
}

}  // namespace quivex
