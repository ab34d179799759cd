// The `Math` object of the struct runtime: its constants and functions.
#pragma once

// Math.pow with the special cases of the standard decided first.
double JS_MathPow(double x, double y);
// Math.round: halves toward +infinity, -0.5 <= x < 0 gives -0.
double JS_MathRound(double x);

// Makes the `Math` object and adds it to the global object when it exists.
void JS_InitMathObject();
