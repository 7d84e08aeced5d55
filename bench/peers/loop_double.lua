local s = 0.5
for i = 0, 10000000 - 1 do s = s + i % 7 end
print(string.format("%d", math.fmod(s * 2, 1000000)))
