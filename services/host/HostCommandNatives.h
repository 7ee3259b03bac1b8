#pragma once
// The natives of the host command classes: DIDareruv queues a command for
// the host as a URL request of the root player; XMLUI and CustomActions
// exist for the authoring tool and refuse (IllegalOperationError 2013,
// after their null checks); ApplicationInstaller installs nothing here.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/classes/ClassClosure.h"

namespace coreplayer {
class BitmapDataObject;
}

namespace qorex {

class DIDareruvClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // TypeError 2007 for a null command; SecurityError 2149 for a command
    // outside the always-allowed five from code that may not script the
    // container. Then "DIDareruv:" + command goes to the root player's
    // request queue with 'args' as its target.
    void _didareruv(String* command, String* args);
};

class XMLUIClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    String* getProperty(String* name);
    void setProperty(String* name, String* value);
    void accept();
    void cancel();
};

class CustomActionsClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    void installActions(String* name, String* data);
    void uninstallActions(String* name);
    OxmObject* get_actionsList();
    String* getActions(String* name);
};

class ApplicationInstallerObject final : public coreplayer::EventDispatcherObject {
public:
    using coreplayer::EventDispatcherObject::EventDispatcherObject;
    void install(String* mode);
    bool get_isInstalled();
};

class ApplicationInstallerClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    OxmObject* stringsDigest(OxmObject* xml);
    OxmObject* iconDigest(coreplayer::BitmapDataObject* icon);
};

} // namespace qorex
