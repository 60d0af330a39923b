// Defines one free function that takes nothing and returns zero.
int tindarels_engine_placeholder() { return 0; }
