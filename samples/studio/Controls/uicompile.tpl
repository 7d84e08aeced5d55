@{
// The page template: reads the document through "uicontrol" and writes its
// page, itself a Vyrkel page, as its output.
#import</include/html.inc>#
#import<include/table.inc>#

function WriteChildren(var control)
  each (child, control)
    WriteControl(child);
  end
end

function WriteControl(var c)
  var name = c.AsString("Name");
  var kind = "";
  var part = null;
  select (c.Type)
    case ("Label")
      echo("<span", Attr("id", name), Place(c), ">", HtmlText(c.AsString("Caption")), "</span>\n");
    case ("Edit")
      echo("<input type=\"text\"", Attr("id", name), Attr("name", name), Attr("value", c.AsString("Text")), Place(c), " />\n");
    case ("Button")
      kind = c.AsString("ButtonType");
      if (kind == "") kind = "button"; end
      echo("<input", Attr("type", kind), Attr("id", name), Attr("name", name), Attr("value", c.AsString("Caption")), Place(c), " />\n");
    case ("Link")
      echo("<a", Attr("id", name), Attr("href", c.AsString("Url")), Place(c), ">", HtmlText(c.AsString("Caption")), "</a>\n");
    case ("Box")
      echo("<div", Attr("id", name), Place(c), ">\n");
      WriteChildren(c);
      echo("</div>\n");
    case ("SubmitArea")
      kind = c.AsString("Method");
      if (kind == "") kind = "post"; end
      echo("<form", Attr("id", name), Attr("action", c.AsString("Action")), Attr("method", kind), Place(c), ">\n");
      WriteChildren(c);
      echo("</form>\n");
    case ("Table")
      WriteTable(c);
    case ("Vyrkel")
      // Code of the page itself: written as it stands.
      echo(c.AsString("Code"), "\n");
    case ("Html")
      echo(c.AsString("Code"), "\n");
    case ("JavaScript")
      echo("<script type=\"text/javascript\">\n", c.AsString("Code"), "\n</script>\n");
    case ("UserControl")
      part = c.LoadControlByFile(c.AsString("PathName"));
      echo("<div", Attr("id", name), Place(c), ">\n");
      WriteChildren(part);
      echo("</div>\n");
    else
      log.Warning("unknown control type " + c.Type + " of " + name + " skipped");
  end
end

var form = uicontrol.LoadForm();
if (form == null)
  log.Error("the document holds no form");
else
  echo("<!DOCTYPE html>\n<html>\n<!-- ", HtmlText(uicontrol.URL), " -->\n<head><title>", HtmlText(form.AsString("Caption")), "</title></head>\n<body>\n");
  var onLoad = form.AsString("Events/OnLoad");
  if (onLoad <> "") echo(onLoad, "\n"); end
  WriteChildren(form);
  echo("</body>\n</html>\n");
end
}
