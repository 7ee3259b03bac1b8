#include "vm/builtins/e4x/E4XValueParsing.h"

#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/String.h"

namespace qorex {

E4XNode* parseE4XValue(OxmCore* core, String* text, const E4XParseOptions& options)
{
    E4XNode* wrapper = parseE4XTree(core, text, options);
    uint32_t count = wrapper ? wrapper->childCount() : 0;
    E4XNode* chosen = nullptr;
    if (count == 0) {
        return TextE4XNode::create(core, nullptr, CoreStrings::of(core).emptyString());
    } else if (count == 1) {
        chosen = wrapper->childAt(0);
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            E4XNode* child = wrapper->childAt(i);
            if (child->getKind() == E4XNode::kElement) {
                if (chosen)
                    CoreErrors::of(core).throwErrorV(BuiltinClassId::TypeError, kMarkupAfterRoot);
                chosen = child;
            } else if (child->getKind() == E4XNode::kText && !String::isXmlWhitespace(child->getValue())) {
                CoreErrors::of(core).throwErrorV(BuiltinClassId::TypeError, kMarkupAfterRoot);
            }
        }
        if (!chosen)
            CoreErrors::of(core).throwErrorV(BuiltinClassId::TypeError, kMarkupAfterRoot);
    }
    chosen->setParent(nullptr);
    return chosen;
}

ElementE4XNode* parseE4XListWrapper(OxmCore* core, String* text, const E4XParseOptions& options)
{
    int32_t length = text->length();
    if (length >= 5 && String::matchesLatin1At(text, "<>", 2, 0) && String::matchesLatin1At(text, "</>", 3, length - 3))
        text = String::makeSubstring(core, text, 2, length - 3);
    return static_cast<ElementE4XNode*>(parseE4XTree(core, text, options));
}

} // namespace qorex
