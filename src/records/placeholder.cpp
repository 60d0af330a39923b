// One function with external linkage; it returns 0 and touches no state.
int tindarels_logic_placeholder() { return 0; }
