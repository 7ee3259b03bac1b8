#pragma once
// Timeline video: a video node placed from a timeline shows the frame its
// ratio names. Before the node is drawn its frame source (made on first use
// by the stream's codec and held by the node) catches up: the next frame
// alone when the ratio moved on by one, otherwise every frame from the
// nearest key frame at or before the ratio, the ones before it decoded
// without touching the bitmap. Decoding runs on the drawing thread.

namespace coreplayer {

class SObject;

// Nothing for a node that is not a timeline video's, has no frame at its
// ratio, or already shows it; a frame that fails to decode leaves the
// previous picture.
void showTimelineVideoFrame(SObject& node);

} // namespace coreplayer
