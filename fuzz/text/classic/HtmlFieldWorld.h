#pragma once
// A movie of the given version with one wrapped, multiline HTML edit text
// placed at depth 1, and a field made for its node (rooted), for the
// fuzz targets that feed htmlText to a field.

#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tests/player/display/text/StaticTextMovies.h"
#include "text/classic/engine/RichEdit.h"
#include "tools/qvx/QvxText.h"

#include <memory>
#include <string>

namespace coreplayer::fuzz {

struct HtmlFieldWorld {
    explicit HtmlFieldWorld(int32_t version) : f(version)
    {
        const std::string text = "movie version=" + std::to_string(version)
            + " frame=0,8000,0,6000 rate=12\nDefineEditText id=3 bounds=0,3000,0,2000 flags=0x1260\n"
              "PlaceObject depth=1 id=3\nShowFrame\nEnd\n";
        qvx::TextMovie m = qvx::readMovieText(text);
        movie = f.load(m.writer);
        movie->advanceFrame();
        node = test::childAtDepth(movie->displayNode(), 1);
        field = text::RichEdit::create(node->collector(), node, &services);
        root = std::make_unique<KKgc::GCRoot>(node->collector(), &field, sizeof field);
    }
    test::RunnerFixture f;
    ScriptPlayer* movie = nullptr;
    SObject* node = nullptr;
    text::FieldServices services;
    text::RichEdit* field = nullptr;
    std::unique_ptr<KKgc::GCRoot> root;
};

} // namespace coreplayer::fuzz
