// Takes nothing, changes no state and returns 0.
int tindarels_game_placeholder() { return 0; }
