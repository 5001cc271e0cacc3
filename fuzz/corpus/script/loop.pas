var i: Integer;
begin
  for i := 1 to 10 do
    if i mod 2 = 0 then Memo1.Text := IntToStr(i);
end.
