-- lua5.4 property_loop.lua: the property-access loop of InterpreterBench; prints its nanoseconds.
local o = {}
local start = os.clock()
o.x = 0
for i = 0, 999999 do o.x = o.x + i end
local elapsed = os.clock() - start
assert(o.x == 499999500000, "the loop gave " .. o.x)
print(string.format("%.0f", elapsed * 1e9))
