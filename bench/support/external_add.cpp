// The native library of the external-call benchmark: one function of two
// doubles.
extern "C" double fx_add(double a, double b) { return a + b; }
