program Hello;
{ A small sample that shows each kind of token. }
var
  Count: Integer;
begin
  Count := 42; // the answer
  WriteLn('It''s ', Count, ' (* not a comment *)');
end.
