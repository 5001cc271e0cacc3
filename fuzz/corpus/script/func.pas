function Twice(s: String): String;
begin
  Result := s + s;
end;
var t: String;
begin
  t := 'ab';
  while Length(t) < 64 do t := Twice(t);
  case Length(t) of 64: t := ''; end;
end.
