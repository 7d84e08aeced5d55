local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({ n = 0 }, Counter) end
function Counter:Add(k) local t = self.n + k self.n = t return self.n end
local c = Counter.new()
for i = 1, 1000000 do c:Add(1) end
print(c.n)
