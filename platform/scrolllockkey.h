#pragma once

#include <memory>

// The Scroll Lock key, pressed by the program to blink its light while data
// arrives.
class ScrollLockKey
{
public:
    virtual ~ScrollLockKey();
    // One press and release: the light toggles.
    virtual void pressAndRelease() = 0;

    // The key of the X display; a silent one without a display.
    static std::unique_ptr<ScrollLockKey> createDefault();
};

// Does nothing: for machines without a display and for tests.
class NullScrollLockKey : public ScrollLockKey
{
public:
    void pressAndRelease() override {}
};
