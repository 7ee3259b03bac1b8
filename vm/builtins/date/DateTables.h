#pragma once
// Tables and small helpers shared by the date arithmetic, the string forms
// and the parser: the shared calendar's.

#include "base/fixedmath/Calendar.h"

namespace qorex {

using base::calendar::kMonthNames;
using base::calendar::kMonthStarts;
using base::calendar::kWeekdayNames;
using base::calendar::monthStarts;
using base::calendar::positiveRemainder;

} // namespace qorex
