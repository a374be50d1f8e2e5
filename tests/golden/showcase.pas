{ A unit that shows every kind of token the viewer styles. }
unit Showcase;

interface

type
  TPoint = record
    X, Y: Integer;
  end;

(* An old-style comment
   over two lines *)
function Distance(const A, B: TPoint): Double;

implementation

// Squares and roots.
function Distance(const A, B: TPoint): Double;
begin
	Result := Sqrt(Sqr(A.X - B.X) + Sqr(A.Y - B.Y)); { tab before }
  if Result > 1.5e3 then
    WriteLn('It''s far: ', Result:0:2, #13#10, $FF);
  Caption := 'café & <b>';
end;

end.
