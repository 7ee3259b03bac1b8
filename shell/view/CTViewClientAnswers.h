#pragma once
// The stage view client's constant answers, one row per slot of the view
// client interface (ViewClient.h) that answers with a constant, in slot
// order: the slot, the operation's result type, name and parameters, and
// the answer. The rows are the client's operations themselves
// (CTViewClient.h expands them into its overrides), so each answer is
// written once; a slot that is not listed answers otherwise (from the stage
// view's state) or keeps the interface's default.
//
// Where one unnamed constant is given for a run of slots, each slot of the
// run takes it: the IME operations 10..19 do nothing and their queries
// answer 0; the soft-keyboard queries 24, 25 answer 1 and the count 26 is
// 4; of the text-field queries 34..37 the password-masking query is 1 and
// the three after it 0; the render checks 50, 51 are 1; the window queries
// 60, 62 and 63 are 0.

// ROW(slot, result type, name, parameters, answer)
#define QX_CT_CONSTANT_ANSWERS(ROW)                                                                              \
    ROW(4, bool, isMouseInside, (), false)                          /* a touch screen has no hover */           \
    ROW(5, bool, isIMEEnabled, (), false)                           /* text comes through the soft keyboard */  \
    ROW(6, bool, setIMEEnabled, (bool), false)                      /* ignored */                               \
    ROW(7, const char*, getIMEConversionMode, (), "UNKNOWN")                                                    \
    ROW(8, bool, setIMEConversionMode, (const char*), false)                                                    \
    ROW(9, bool, setCompositionCommit, (bool), false)                                                           \
    ROW(10, void, resetIMEForVersion, (int), void())                                                            \
    ROW(11, void, closeIME, (), void())                                                                         \
    ROW(12, bool, setIMEOpen, (bool), false)                                                                    \
    ROW(13, bool, platformHandlesIME, (), false)                                                                \
    ROW(15, bool, consumesKeys, (), false)                                                                      \
    ROW(16, bool, setIMECompositionString, (const char*), false)                                                \
    ROW(17, bool, imeDoConversion, (), false)                                                                   \
    ROW(18, bool, resetPlatformIME, (), false)                                                                  \
    ROW(24, bool, textFieldsKeepFocus, (), true)                                                                \
    ROW(25, bool, hasSoftKeyboard, (), true)                                                                    \
    ROW(26, int32_t, clientQuery26, (), 4)                                                                      \
    ROW(34, bool, masksPasswordText, (), true)                                                                  \
    ROW(35, bool, keepsTextFieldOnFocus, (bool), false)                                                         \
    ROW(36, bool, clientQuery36, (), false)                                                                     \
    ROW(37, bool, clientQuery37, (), false)                                                                     \
    ROW(50, bool, canRender, (), true)                                                                          \
    ROW(51, bool, endRender, (), true)                                                                          \
    ROW(60, bool, clientQuery60, (), false)                                                                     \
    ROW(62, bool, clientQuery62, (), false)                                                                     \
    ROW(63, bool, clientQuery63, (), false)

namespace shell {

inline constexpr int kCTConstantAnswerSlots[] = {
#define QX_CT_ANSWER_SLOT(slot, type, name, parameters, answer) slot,
    QX_CT_CONSTANT_ANSWERS(QX_CT_ANSWER_SLOT)
#undef QX_CT_ANSWER_SLOT
};

constexpr bool constantAnswersInSlotOrder()
{
    int previous = 1;   // 0 and 1 are the destructors
    for (int slot : kCTConstantAnswerSlots) {
        if (slot <= previous)
            return false;
        previous = slot;
    }
    return true;
}
static_assert(constantAnswersInSlotOrder(), "one row per slot, in slot order");

} // namespace shell
