#pragma once

// Storage for a driver object the shell keeps, constructed only when its
// command runs (the constructors program the board) and replaced by the
// next. Only for drivers copied as plain bytes, which all three are.
template <typename Driver>
class DriverSlot {
public:
    DriverSlot() : nothing_() {}

    void keep(const Driver& driver) { driver_ = driver; }
    Driver& get() { return driver_; }

private:
    union {
        char nothing_;
        Driver driver_;
    };
};
