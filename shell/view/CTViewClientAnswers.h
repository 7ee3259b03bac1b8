#pragma once
// The stage view client's constant answers, one row per slot of the view
// client interface (ViewClient.h) that answers with a constant, in slot
// order. The client reads its answers from here; a slot that is not listed
// answers otherwise (from the stage view's state) or keeps the interface's
// default.
//
// Where one unnamed constant is given for a run of slots, each slot of the
// run takes it: the IME operations 10..19 do nothing and their queries
// answer 0; the soft-keyboard queries 24, 25 answer 1 and the count 26 is
// 4; of the text-field queries 34..37 the password-masking query is 1 and
// the three after it 0; the render checks 50, 51 are 1; the window queries
// 60, 62 and 63 are 0.

#include <cstdint>

namespace shell {

struct CTConstantAnswer {
    int slot;
    int32_t value;              // bools are 0 and 1
    const char* text = nullptr; // for a slot that answers a string
};

inline constexpr CTConstantAnswer kCTConstantAnswers[] = {
    { 4, 0 },             // isMouseInside: a touch screen has no hover
    { 5, 0 },             // isIMEEnabled: text comes through the soft keyboard
    { 6, 0 },             // setIMEEnabled: ignored
    { 7, 0, "UNKNOWN" },  // getIMEConversionMode
    { 8, 0 },             // setIMEConversionMode
    { 9, 0 },             // setCompositionCommit
    { 12, 0 },            // setIMEOpen
    { 13, 0 },            // platformHandlesIME
    { 15, 0 },            // consumesKeys
    { 16, 0 },            // setIMECompositionString
    { 17, 0 },            // imeDoConversion
    { 18, 0 },            // resetPlatformIME
    { 24, 1 },            // textFieldsKeepFocus
    { 25, 1 },            // hasSoftKeyboard
    { 26, 4 },            // clientQuery26
    { 34, 1 },            // masksPasswordText
    { 35, 0 },            // keepsTextFieldOnFocus
    { 36, 0 },            // clientQuery36
    { 37, 0 },            // clientQuery37
    { 50, 1 },            // canRender
    { 51, 1 },            // endRender
    { 60, 0 },            // clientQuery60
    { 62, 0 },            // clientQuery62
    { 63, 0 },            // clientQuery63
};

constexpr bool constantAnswersInSlotOrder()
{
    int previous = 1;   // 0 and 1 are the destructors
    for (const CTConstantAnswer& row : kCTConstantAnswers) {
        if (row.slot <= previous)
            return false;
        previous = row.slot;
    }
    return true;
}
static_assert(constantAnswersInSlotOrder(), "one row per slot, in slot order");

// The row of 'slot'; not a constant expression (so no build) for a slot
// without a row.
constexpr const CTConstantAnswer& constantAnswerOf(int slot)
{
    for (const CTConstantAnswer& row : kCTConstantAnswers) {
        if (row.slot == slot)
            return row;
    }
    throw "no constant answer for this slot";
}

template<int Slot>
inline constexpr int32_t kAnswerOf = constantAnswerOf(Slot).value;

} // namespace shell
