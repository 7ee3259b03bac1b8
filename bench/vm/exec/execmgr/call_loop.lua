-- lua5.4 call_loop.lua: 10^7 calls of a method adding to an instance field,
-- as CallBench's compiled Counter.add; prints the nanoseconds of the loop.
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({count = 100}, Counter) end
function Counter:add(n) self.count = self.count + n; return self.count end
local calls = 10000000
local counter = Counter.new()
local start = os.clock()
for _ = 1, calls do counter:add(1) end
local elapsed = os.clock() - start
assert(counter.count == 100 + calls, "the counter reached " .. counter.count)
print(string.format("%.0f", elapsed * 1e9))
