#pragma once
// A Bitmap node (kind 12) drawn as one rectangle filled with its bitmap:
// the bitmap its link shows (or, for a timeline-placed library bitmap with
// no link yet, the character's decoded image), with the link's smoothing
// and pixel snapping; a clip layer fills it with one clip-kind source.

namespace coreplayer {

struct NodeDrawRequest;
struct NodeEdges;

void buildBitmapNodeEdges(const NodeDrawRequest& request, NodeEdges& out);
// A video node: its frame bitmap stretched over the character's bounds
// (smoothed when the character's smoothing bit is set); nothing without a frame.
void buildVideoNodeEdges(const NodeDrawRequest& request, NodeEdges& out);

} // namespace coreplayer
