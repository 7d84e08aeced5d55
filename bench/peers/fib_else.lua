local function fib(n) local r = 0 if n < 2 then r = n else r = fib(n - 1) + fib(n - 2) end return r end
print(fib(30))
