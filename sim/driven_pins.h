#pragma once

// The board's pins as a wire from one of them sees them: what the board
// gives the inputs that follow its pins, and all they may ask of it.
class DrivenPins {
public:
    // The level a wire from this pin (a boardLines index) carries now.
    virtual bool drivenLevel(int pin) const = 0;

protected:
    ~DrivenPins() = default;
};
