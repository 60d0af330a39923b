// Does nothing but return zero; it takes no input and keeps no state.
int tindarels_host_placeholder() { return 0; }
