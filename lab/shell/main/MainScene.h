#pragma once
// The document's construction: the objects of its static table, then the
// 28 steps that configure them, put the 31 children on the display list
// in their order, start the services and restore the saved state.

#include "vm/exec/script/Script.h"

#include <string_view>

namespace qorex {
class ClassClosure;
class OxmObject;
} // namespace qorex

namespace lab::main {

class Scene {
public:
    Scene(qorex::script::Env env, qorex::OxmObject* document);
    void build();

private:
    void makeStaticObjects();
    void setPlatformModes();
    void startServices();
    void makeDecorations();
    void localiseArtwork();
    void startLogo();
    void makeArtworkInert();
    void startPhysics();
    void addChildren();
    void layOutPanels();
    void layOutButtons();
    void layOutInstruments();
    void chooseRun();

    qorex::Atom part(std::string_view field) const;
    void setPart(std::string_view field, qorex::Atom value) const;

    qorex::script::Env m_env;
    qorex::OxmObject* m_document;
    qorex::ClassClosure* m_main;
};

// The class 'qualifiedName' when the program has it and it defines the
// static 'member'; the null atom otherwise.
qorex::Atom staticWith(qorex::script::Env env, std::string_view qualifiedName, std::string_view member);

} // namespace lab::main
