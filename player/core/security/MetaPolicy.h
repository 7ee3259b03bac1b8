#pragma once
// A host's meta-policy: which of its policy files count, and where that
// was learnt. The policy-file manager decides; each realm keeps its host's.

#include <cstdint>

namespace coreplayer {

// NotSet while nothing has said; NoneAtAll is the "none" value. The values
// are ordered: where headers disagree, the larger one stays.
enum class MetaPolicy : int32_t { NotSet = 0, All = 1, ByContentType = 2, ByFtpFilename = 3, MasterOnly = 4, NoneAtAll = 5 };
enum class MetaPolicySource : int32_t { NotSet = 0, NoHeaders = 1, Default = 2, Implicit = 3, Header = 4, Master = 5 };

}
