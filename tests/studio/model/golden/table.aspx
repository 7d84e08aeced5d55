<!DOCTYPE html>
<html>
<!-- /forms/table.aspx -->
<head><title>Price&nbsp;table</title></head>
<body>
<span id="lblCaption" style="position:absolute;left:10px;top:10px;width:300px;height:24px">Prices&nbsp;&amp;&nbsp;offers</span>
<table id="prices" style="position:absolute;left:10px;top:40px;width:300px;height:90px">
<tr><td rowspan="2" colspan="2">Merged</td><td>R1C3</td></tr>
<tr><td>R2C3</td></tr>
<tr><td>R3C1</td><td>R3C2</td><td>R3C3</td></tr>
</table>
</body>
</html>

