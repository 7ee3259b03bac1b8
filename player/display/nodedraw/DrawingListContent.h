#pragma once
// The node drawer's content seam filled by drawing lists: a node with a
// drawing list is drawn from its commands (DrawingEdges). Device-font edit
// text has no drawer here and draws nothing.

#include "player/display/nodedraw/SoftwareNodeDrawer.h"

namespace coreplayer {

class DrawingListContent final : public NodeContentSeam {
public:
    bool hasDrawingList(const SObject& node) override;
    void drawList(const NodeDrawRequest& request, NodeEdges& out) override;
    void drawDeviceText(const NodeDrawRequest& request, NodeEdges& out) override { }
};

} // namespace coreplayer
