# Local fields of instants in a zone, from the zone database through zoneinfo.
# In:  one "zone milliseconds-since-1970" a line.
# Out: "year month(0-11) day hours minutes seconds weekday(0 Sunday)
#       utc-offset-seconds daylight-seconds" a line.
import datetime
import sys
from zoneinfo import ZoneInfo

EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)

for line in sys.stdin:
    zone, ms = line.split()
    instant = EPOCH + datetime.timedelta(milliseconds=int(ms))
    local = instant.astimezone(ZoneInfo(zone))
    weekday = (local.weekday() + 1) % 7
    print(local.year, local.month - 1, local.day, local.hour, local.minute, local.second, weekday,
          int(local.utcoffset().total_seconds()), int(local.dst().total_seconds()))
