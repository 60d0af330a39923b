#pragma once
// Scripted random draws for the machine scene tests.
//
// This test program provides its own srand48/lrand48 (the C library's 48-bit generator, same
// sequence), so that a test can decide what the next draws of the scene are: while a script is
// queued, lrand48() hands out its entries in order; an entry without a value is an ordinary
// draw. Once the script is used up the generator goes on as usual.

#include <cstddef>
#include <optional>
#include <vector>

namespace scripted {

// Replaces the queued script.
void script(std::vector<std::optional<long>> draws);
// Entries not yet drawn.
std::size_t left();
void clear();

}  // namespace scripted
