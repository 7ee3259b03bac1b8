#pragma once
// The liquid's pH from its dissolved components: each acid and base adds
// its own term, from the natural logarithm of its amount in moles times
// its constant (a weak one's under a square root), each base adding 14 as
// well; the first constant that is set (not 0; NaN counts as set) decides
// a component's term. Without any term the liquid is neutral.

#include <span>

namespace lab::chemistry {

struct DissolvedComponent {
    double moles = 0;
    double weakBase = 0;   // PKOH
    double weakAcid = 0;   // PKH
    double strongBase = 0; // PMOH
    double strongAcid = 0; // PMH
};

constexpr double kNeutralPh = 7;

double phOf(std::span<const DissolvedComponent> components);

} // namespace lab::chemistry
