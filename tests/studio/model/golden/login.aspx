<!DOCTYPE html>
<html>
<!-- /forms/login.aspx -->
<head><title>Sign&nbsp;in</title></head>
<body>
<span id="lblTitle" style="position:absolute;left:20px;top:10px;width:200px;height:24px">Sign&nbsp;in&nbsp;to&nbsp;the&nbsp;demo</span>
<div id="header" style="position:absolute;left:20px;top:40px;width:600px;height:40px">
<span id="siteName" style="position:absolute;left:0px;top:0px;width:200px;height:30px">Demo&nbsp;site</span>
<a id="home" href="/index.aspx" style="position:absolute;left:220px;top:0px;width:100px;height:30px">Home</a>
</div>
<form id="loginArea" action="/forms/login.aspx" method="post" style="position:absolute;left:20px;top:90px;width:400px;height:200px">
<span id="lblUser" style="position:absolute;left:10px;top:10px;width:80px;height:24px">User</span>
<input type="text" id="txtUser" name="txtUser" value="" style="position:absolute;left:100px;top:10px;width:200px;height:24px" />
<span id="lblPwd" style="position:absolute;left:10px;top:40px;width:80px;height:24px">Password</span>
<input type="text" id="txtPwd" name="txtPwd" value="" style="position:absolute;left:100px;top:40px;width:200px;height:24px" />
<div id="buttons" style="position:absolute;left:10px;top:80px;width:300px;height:40px">
<input type="submit" id="btnOk" name="btnOk" value="Sign&nbsp;in" style="position:absolute;left:0px;top:0px;width:80px;height:30px" />
</div>
</form>
@{ var visitor = "guest"; echo("Hello, ", visitor, "!"); }
<p class="notice">Passwords are case-sensitive.</p>
<script type="text/javascript">
function check() { return document.forms.length > 0; }
</script>
</body>
</html>

