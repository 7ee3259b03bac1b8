#include "net/script/connections/PlatformStreamDecoders.h"

#include "platform/mediadecode/AacSoundDecoder.h"

namespace coreplayer {

media::stream::MediaComponent* PlatformStreamDecoders::makeAudioComponent() { return platform::makeAudioComponentWithAac(nullptr); }

} // namespace coreplayer
