#include "db/db_params.h"

#include "db/db_error.h"

namespace korvel {

namespace {

bool IsNameChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

}  // namespace

std::string BindParams(std::string_view ASql, const std::vector<TDbParam>& AParams) {
  std::string Sql(ASql);
  for (const TDbParam& Param : AParams) {
    const std::string Marker = ":" + Param.Name;
    const std::string Literal = "'" + FormatDateTime(Param.Value) + "'";
    bool Found = false;
    for (std::size_t Pos = Sql.find(Marker); Pos != std::string::npos; Pos = Sql.find(Marker, Pos)) {
      const std::size_t End = Pos + Marker.size();
      if (End < Sql.size() && IsNameChar(Sql[End])) {
        Pos = End;  // a longer name that merely starts like this one
        continue;
      }
      Sql.replace(Pos, Marker.size(), Literal);
      Pos += Literal.size();
      Found = true;
    }
    if (!Found) throw TDbError(0, "Parametre bulunamadı: " + Param.Name);
  }
  return Sql;
}

}  // namespace korvel
