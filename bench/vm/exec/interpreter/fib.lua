-- lua5.4 fib.lua: the recursive Fibonacci of InterpreterBench; prints the nanoseconds of fib(30).
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local start = os.clock()
local result = fib(30)
local elapsed = os.clock() - start
assert(result == 832040, "fib(30) gave " .. result)
print(string.format("%.0f", elapsed * 1e9))
