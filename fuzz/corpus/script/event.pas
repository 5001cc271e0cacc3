procedure Band1OnBeforePrint(Sender: TfrxComponent);
begin
  if <Ds."A"> > 0 then Memo1.Visible := False else Memo1.Visible := True;
end;

begin

end.
