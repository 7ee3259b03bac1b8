#include "player/vm/messages/PlayerErrorMessages.h"

namespace coreplayer {

void formatPlayerTemplate(std::u16string& out, std::u16string_view text, const std::u16string_view* args, int count)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit != u'%' || i + 1 == text.size()) {
            out += unit;
            continue;
        }
        char16_t next = text[++i];
        if (next >= u'1' && next <= u'8' && next - u'1' < count)
            out += args[next - u'1'];
    }
}

} // namespace coreplayer
