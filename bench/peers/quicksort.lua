local function quicksort(a, lo, hi)
  local p = a[(lo + hi) // 2]
  local i, j = lo, hi
  while i <= j do
    while a[i] < p do i = i + 1 end
    while a[j] > p do j = j - 1 end
    if i <= j then
      a[i], a[j] = a[j], a[i]
      i = i + 1
      j = j - 1
    end
  end
  if lo < j then quicksort(a, lo, j) end
  if i < hi then quicksort(a, i, hi) end
end
local count = 10000
local a, x = {}, 1
for k = 0, count - 1 do
  x = (x * 75 + 74) % 65537
  a[k] = x
end
quicksort(a, 0, count - 1)
local disorder = 0
for k = 1, count - 1 do if a[k - 1] > a[k] then disorder = disorder + 1 end end
print(a[0] .. " " .. a[count // 2] .. " " .. a[count - 1] .. " " .. disorder)
