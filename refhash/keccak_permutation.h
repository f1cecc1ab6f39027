#pragma once
// Keccak-f[1600]: 24 rounds over 25 lanes of 64 bits. Lane i sits at column
// x = i % 5 and row y = i / 5. Every operation transforms the caller's state
// in place and keeps nothing of its own beyond the round constant table.

#include <cstdint>

namespace refhash {

// Iota constant of each round, indexed by round number.
extern const std::uint64_t roundConstants[24];

// The single step mappings of one round, exposed so that they can be checked
// on their own. rho and iota have no function: keccakPermute does them inline.
void thetaStep(std::uint64_t* state);
void piStep(std::uint64_t* state);
void chiStep(std::uint64_t* state);

// The whole permutation: theta, rho, pi, chi, iota, 24 times.
void keccakPermute(std::uint64_t* state);

}  // namespace refhash
