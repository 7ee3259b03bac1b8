#pragma once
// streamprobe queue: a stream's tag queue driven by a script on a manual
// clock, one line a tag or an action ('#' starts a comment).
//
// Tags (into the queue's intake; "force" forces them, "append" hands a data
// tag to the media source's data path instead):
//   <ms> video key|inter|disposable <codec> <size> [header|end|cts=<ms>]
//        (codec 7 is AVC: header a sequence header, end an end of
//        sequence, else a coded frame with its composition offset)
//   <ms> video command <n>       a command frame
//   <ms> audio <format> <size> [header]   (format 10: header is the AAC
//        configuration)
//   <ms> audio|video empty       the end-of-track marker
//   <ms> data <name> [<size>]    an AMF0 data message whose first value is
//        the string <name>, padded to <size> bytes
//   <ms> kind <n> <size>         any other kind
// Actions:
//   set buffer-time|back-buffer <ms>; set in-buffer-seek|recorded|
//   progressive|paused|audio-failed on|off; set content-version <n>
//   tick <ms>      the clock moves on and the frame posts what is pending
//   play <ms>      the feeder hands on every tag up to <ms>, the stream
//                  time following them to <ms>
//   take <n>       the feeder hands on n tags
//   shown <ms>     the last video frame shown
//   underrun, eof, pause, resume, server-stop, reset [flag] [keep],
//   seek <ms>, step <n>, truncate <ms> [eos], show
//
// Output: "status <clock> <code>[ <description>]" for every notice posted,
// a line for each seek and step, and after "show" and at the end the
// forward queues, the back buffers and the lengths.

#include <string>

namespace streamprobe {

// Runs 'script' and prints; false with 'error' ("line N: ...") on a line it
// cannot read.
bool runQueueScript(const std::string& script, std::string& error);

}
