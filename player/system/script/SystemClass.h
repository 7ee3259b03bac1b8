#pragma once
// The class object of zolvo.system::System: memory figures, the code-page
// switch, the VM version, the clipboard (empty operations here) and exit.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class SystemClass final : public ClassClosure {
public:
    explicit SystemClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    SystemClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    // TypeError 2007 for null text, IllegalOperationError 2176 unless the
    // movie is application content or fully trusted; nothing in a worker's
    // player.
    void setClipboard(String* text);
    double get_totalMemoryNumber();
    double get_freeMemory();
    double get_privateMemory();
    bool get_useCodePage();
    void set_useCodePage(bool value);
    String* get_vmVersion();
    // Ends the process with 'code' when ZOLVO_ENABLE_EXIT is set (to anything);
    // SecurityError 2018 otherwise.
    void exit(uint32_t code);
    // NaN is 0.75; the collector clamps the rest to 0.25 ... 1.
    void pauseForGCIfCollectionImminent(double imminence);
    // CPU seconds per processor when the root movie comes from the vendor's
    // host; 0 otherwise (and on a core without a player).
    double get_processCPUUsage();
    // Asks for a full collection with a debugger or from application
    // content; SecurityError 2000 outside movie code.
    void requestCollection();
    // Pause and resume the player, with a debugger only.
    void pause();
    void resume();
    // Unlinks the subtree of 'node' (an XML object: the parameter's type); null does nothing.
    void disposeXML(OxmObject* node);
};

} // namespace qorex
