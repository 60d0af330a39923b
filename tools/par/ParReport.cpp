#include "tools/par/ParReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "machine/logic/SlotTables.h"

namespace par {
namespace {

std::string percent(const mpq_class& q, int places = 4) {
  return decimal(q * 100, places) + "%";
}

std::string symbolName(int symbol) {
  switch (symbol) {
    case machine::kWild:
      return "wild";
    case machine::kBonus:
      return "bonus";
    case machine::kScatter:
      return "scatter";
    default:
      return "symbol " + std::to_string(symbol);
  }
}

std::string grouped(std::int64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

std::string fixed(double value, int places) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
  return buffer;
}

std::string spins(double n) {
  return grouped(static_cast<std::int64_t>(std::ceil(n)));
}

// "0, 2-9": ascending bet indexes with runs written as ranges.
std::string betList(const std::vector<int>& bets) {
  std::string text;
  for (std::size_t i = 0; i < bets.size();) {
    std::size_t j = i;
    while (j + 1 < bets.size() && bets[j + 1] == bets[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(bets[i]);
    if (j > i) text += "-" + std::to_string(bets[j]);
    i = j + 1;
  }
  return text;
}

std::string betGroupName(const BetGroup& g) {
  std::string text = "bet index " + betList(g.betIndexes) + " (";
  for (std::size_t i = 0; i < g.betIndexes.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(machine::BetPerLineGold[static_cast<std::size_t>(g.betIndexes[i])]);
  }
  return text + " a line)";
}

std::string fadeTerm() {
  // The bias of the first hidden card: factor^swaps, written out from the game's constants.
  const mpq_class f = mixingFactor();
  return "(" + fraction(f) + ")^" + std::to_string(bonus::kMixSwaps);
}

// ---- Text ------------------------------------------------------------------------------------

void textSheet(std::ostringstream& out, const Sheet& s) {
  const auto row = [&](const std::string& label, const std::string& value) {
    out << "  " << label;
    for (std::size_t i = label.size(); i < 50; ++i) out << ' ';
    out << value << "\n";
  };
  const auto exact = [&](const std::string& label, const mpq_class& q) {
    row(label, percent(q) + "  = " + fraction(q));
  };
  out << "Machine " << s.machine << ", " << s.lines << (s.lines == 1 ? " line" : " lines") << "\n";
  row("equally likely outcomes", grouped(s.outcomes));
  exact("return from line wins", s.lineReturn);
  if (s.freeSpinsBounded) {
    exact("return with free spins", s.returnWithFreeSpins);
    row("spins per paid spin",
        decimal(s.spinsPerPaidSpin, 6) + "  = " + fraction(s.spinsPerPaidSpin));
  } else {
    row("return with free spins", "unbounded (free spins retrigger at least as often as they end)");
  }
  for (const BetGroup& g : s.betGroups) {
    row("treasure game per trigger, bets " + betList(g.betIndexes),
        decimal(g.treasureValue, 6) + " x bet  = " + fraction(g.treasureValue));
  }
  for (const BetGroup& g : s.betGroups) {
    if (s.freeSpinsBounded)
      exact("return with treasure, bets " + betList(g.betIndexes), g.returnWithTreasure);
  }
  exact("hit frequency", s.hitFrequency);
  exact("free spins trigger", s.scatterChance);
  exact("treasure game trigger", s.treasureChance);
  exact("both at once", s.bothChance);
  exact("three bonus symbols (win or not)", s.bonusChance);
  row("largest win", std::to_string(s.maxWin) + " x bet = " +
                         fixed(static_cast<double>(s.maxWin) / s.lines, 2) + " x stake");
  row("standard deviation, line wins", fixed(s.lineStandardDeviation, 4) + " x stake");
  row("spins to +-1 point at 95%, line wins", spins(s.lineSpinsToOnePoint));
  for (const BetGroup& g : s.betGroups) {
    if (!s.freeSpinsBounded) break;
    row("standard deviation with features, bets " + betList(g.betIndexes),
        fixed(g.standardDeviation, 4) + " x stake");
    row("spins to +-1 point at 95%, bets " + betList(g.betIndexes), spins(g.spinsToOnePoint));
  }
  out << "  double-up, one guess on every win (effect on the win; on the return):\n";
  for (const GuessEffect& e : s.doubleUp) {
    row("  " + std::string(guessName(e.guess)),
        "wins " + percent(e.winChance, 6) + ", effect " + fraction(e.coefficient) + " x " +
            fadeTerm() + " = " + percent(e.effect, 6) + "; return " + percent(e.returnEffect, 6));
  }
  row("  reading the four face-up cards (uniform deck)",
      "effect " + fraction(s.readingPlayerEffect) + " = " + percent(s.readingPlayerEffect, 4) +
          "; return " + percent(s.readingPlayerReturnEffect, 4));
  out << "  winning combinations          lines per spin      pay   share of line return\n";
  for (const Combination& c : s.combinations) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "  %-12s x %d  %20s  %7d  %9s\n",
                  symbolName(c.symbol).c_str(), c.count, decimal(c.perSpin, 10).c_str(), c.pay,
                  percent(c.returnShare, 3).c_str());
    out << buffer;
  }
  out << "\n";
}

// ---- Markdown --------------------------------------------------------------------------------

std::string mdExact(const mpq_class& q) {
  return percent(q) + " (" + fraction(q) + ")";
}

void markdownSummary(std::ostringstream& out, const MachineSheets& m) {
  out << "| Lines | Line wins | With free spins | With treasure | Hit frequency | "
         "Free spins | Treasure | SD (x stake) | Spins for +-1 pt |\n";
  out << "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const Sheet& s : m.sheets) {
    const BetGroup& g = s.betGroups.front();
    out << "| " << s.lines << " | " << percent(s.lineReturn, 2) << " | "
        << (s.freeSpinsBounded ? percent(s.returnWithFreeSpins, 2) : "unbounded") << " | "
        << (s.freeSpinsBounded ? percent(g.returnWithTreasure, 2) : "unbounded") << " | "
        << percent(s.hitFrequency, 2) << " | " << percent(s.scatterChance, 3) << " | "
        << percent(s.treasureChance, 3) << " | " << fixed(g.standardDeviation, 2) << " | "
        << spins(g.spinsToOnePoint) << " |\n";
  }
  out << "\n";
}

void markdownSheet(std::ostringstream& out, const Sheet& s) {
  out << "### Machine " << s.machine << ", " << s.lines << (s.lines == 1 ? " line" : " lines")
      << "\n\n";
  out << "| Figure | Value |\n|---|---|\n";
  out << "| Return from line wins | " << mdExact(s.lineReturn) << " |\n";
  if (s.freeSpinsBounded) {
    out << "| Return with free spins | " << mdExact(s.returnWithFreeSpins) << " |\n";
    out << "| Spins per paid spin | " << decimal(s.spinsPerPaidSpin, 6) << " ("
        << fraction(s.spinsPerPaidSpin) << ") |\n";
  }
  for (const BetGroup& g : s.betGroups) {
    out << "| Treasure game per trigger, " << betGroupName(g) << " | "
        << decimal(g.treasureValue, 6) << " x bet (" << fraction(g.treasureValue) << ") |\n";
    if (s.freeSpinsBounded) {
      out << "| Return with treasure, " << betGroupName(g) << " | " << mdExact(g.returnWithTreasure)
          << " |\n";
    }
  }
  out << "| Hit frequency | " << mdExact(s.hitFrequency) << " |\n";
  out << "| Free spins trigger | " << mdExact(s.scatterChance) << " |\n";
  out << "| Treasure game trigger | " << mdExact(s.treasureChance) << " |\n";
  out << "| Both at once | " << mdExact(s.bothChance) << " |\n";
  out << "| Largest win | " << s.maxWin << " x bet ("
      << fixed(static_cast<double>(s.maxWin) / s.lines, 2) << " x stake) |\n";
  out << "| Standard deviation, line wins | " << fixed(s.lineStandardDeviation, 4)
      << " x stake |\n";
  out << "| Spins to +-1 point at 95 %, line wins | " << spins(s.lineSpinsToOnePoint) << " |\n";
  if (s.freeSpinsBounded) {
    for (const BetGroup& g : s.betGroups) {
      out << "| Standard deviation with features, " << betGroupName(g) << " | "
          << fixed(g.standardDeviation, 4) << " x stake |\n";
      out << "| Spins to +-1 point at 95 %, " << betGroupName(g) << " | "
          << spins(g.spinsToOnePoint) << " |\n";
    }
  }
  out << "\nDouble-up, one guess on every win:\n\n";
  out << "| Guess | Wins | Effect on the win | Effect on the return |\n|---|---:|---:|---:|\n";
  for (const GuessEffect& e : s.doubleUp) {
    out << "| " << guessName(e.guess) << " | " << percent(e.winChance, 6) << " | "
        << fraction(e.coefficient) << " x " << fadeTerm() << " = " << percent(e.effect, 6) << " | "
        << percent(e.returnEffect, 6) << " |\n";
  }
  out << "| the best guess after reading the four face-up cards (uniform deck) | | "
      << percent(s.readingPlayerEffect, 4) << " (" << fraction(s.readingPlayerEffect) << ") | "
      << percent(s.readingPlayerReturnEffect, 4) << " |\n";
  out << "\n| Combination | Lines per spin | Pay (x bet) | Share of line return |\n"
         "|---|---:|---:|---:|\n";
  for (const Combination& c : s.combinations) {
    out << "| " << symbolName(c.symbol) << " x " << c.count << " | " << decimal(c.perSpin, 10)
        << " | " << c.pay << " | " << percent(c.returnShare, 3) << " |\n";
  }
  out << "\n";
}

// ---- CSV and JSON ----------------------------------------------------------------------------

struct Figure {
  std::string name;
  std::string decimalValue;
  std::string exactValue;  // empty where the figure is not exact
};

std::vector<Figure> figures(const Sheet& s) {
  std::vector<Figure> f;
  const auto exact = [&](const std::string& name, const mpq_class& q) {
    f.push_back({name, decimal(q, 12), fraction(q)});
  };
  exact("line_return", s.lineReturn);
  if (s.freeSpinsBounded) {
    exact("return_with_free_spins", s.returnWithFreeSpins);
    exact("spins_per_paid_spin", s.spinsPerPaidSpin);
  }
  for (const BetGroup& g : s.betGroups) {
    const std::string bets = "[" + betList(g.betIndexes) + "]";
    exact("treasure_value_per_trigger" + bets, g.treasureValue);
    if (s.freeSpinsBounded) {
      exact("return_with_treasure" + bets, g.returnWithTreasure);
      f.push_back({"sd_with_features" + bets, fixed(g.standardDeviation, 6), ""});
      f.push_back({"spins_to_1pt_95" + bets, spins(g.spinsToOnePoint), ""});
    }
  }
  exact("hit_frequency", s.hitFrequency);
  exact("free_spins_trigger", s.scatterChance);
  exact("treasure_trigger", s.treasureChance);
  exact("both_triggers", s.bothChance);
  exact("bonus_three_or_more", s.bonusChance);
  f.push_back({"max_win_x_bet", std::to_string(s.maxWin), std::to_string(s.maxWin)});
  f.push_back({"sd_line_wins", fixed(s.lineStandardDeviation, 6), ""});
  f.push_back({"spins_to_1pt_95_line_wins", spins(s.lineSpinsToOnePoint), ""});
  for (const GuessEffect& e : s.doubleUp) {
    exact("double_up_" + std::string(guessName(e.guess)) + "_win_chance", e.winChance);
    f.push_back({"double_up_" + std::string(guessName(e.guess)) + "_effect", decimal(e.effect, 12),
                 fraction(e.coefficient) + "*" + fadeTerm()});
  }
  exact("double_up_reading_face_up_cards_effect", s.readingPlayerEffect);
  for (const Combination& c : s.combinations) {
    const std::string name = "combo_" + std::to_string(c.symbol) + "x" + std::to_string(c.count);
    exact(name + "_per_spin", c.perSpin);
    f.push_back({name + "_pay", std::to_string(c.pay), std::to_string(c.pay)});
    exact(name + "_share", c.returnShare);
  }
  return f;
}

}  // namespace

std::vector<MachineSheets> gameSheets(const Selection& selection) {
  std::vector<int> machines = selection.machines;
  if (machines.empty()) machines = {1, 2, 3, 4};
  std::vector<machine::PayTable> pays;
  for (int m : machines) pays.push_back(*machine::machineInfo(m).payTable);
  const std::vector<SpinCounts> counts =
      countSpins(machine::SymbolReelStrips, pays, restingStopWeights());
  const PrizeOdds prizes = treasureOdds();
  const SuitOdds suits = firstHiddenCardOdds();

  std::vector<MachineSheets> result;
  for (std::size_t i = 0; i < machines.size(); ++i) {
    MachineSheets ms;
    ms.machine = machines[i];
    int from = 1, to = machine::machineInfo(machines[i]).maxLines;
    if (selection.allLines) to = kLines;
    if (selection.lines >= 1 && selection.lines <= kLines) from = to = selection.lines;
    for (int lines = from; lines <= to; ++lines) {
      ms.sheets.push_back(makeSheet(machines[i], lines, counts[i], pays[i], prizes, suits));
    }
    result.push_back(std::move(ms));
  }
  return result;
}

int returnPerMille(const Sheet& sheet, int betIndex) {
  if (!sheet.freeSpinsBounded) return -1;
  for (const BetGroup& g : sheet.betGroups) {
    if (std::find(g.betIndexes.begin(), g.betIndexes.end(), betIndex) != g.betIndexes.end()) {
      return std::stoi(decimal(g.returnWithTreasure * 1000, 0));
    }
  }
  return -1;
}

std::string formatText(const std::vector<MachineSheets>& machines) {
  std::ostringstream out;
  out << "PAR sheets: every outcome of the five reels' drawn stops, exact.\n"
         "Returns are fractions of the stake (lines x bet per line); \"x bet\" is a multiple of "
         "the bet per line.\n\n";
  for (const MachineSheets& m : machines) {
    for (const Sheet& s : m.sheets) textSheet(out, s);
  }
  return out.str();
}

std::string formatMarkdown(const std::vector<MachineSheets>& machines) {
  std::ostringstream out;
  out << "# PAR sheets\n\n"
         "Generated by `tindarels-par --format markdown`; do not edit by hand (a test compares "
         "this file with the tool's output).\n\n"
         "Every figure comes from an exact enumeration of the 38^5 equally likely draws of the "
         "five reels' stops, each played through the reels' own movement to the window it "
         "shows and evaluated by the game's own line evaluation. Returns are fractions of the "
         "stake (lines x bet per line); \"x bet\" is a multiple of the bet per line. Exact "
         "figures show their fraction in brackets; standard deviations and spin counts are "
         "decimals. \"With free spins\" adds the free spins that three scatters award (and "
         "retrigger); \"with treasure\" adds the treasure game's expected prize as well (the "
         "summaries show the bet indexes whose prizes are 1..5 x bet; bet index 1 pays a little "
         "less). \"Spins for +-1 pt\" is the number of paid spins after which the player's "
         "return lies within one percentage point of the expected one in 95 % of sessions. The "
         "free spins and the treasure game play at the lines and bet of the spin that won them. "
         "The draws count as equally likely (the game's lrand48() mod 38 favours 0..21 over "
         "22..37 by one part in 56 million; the figures leave that out). The card double-up "
         "game is a choice of the player and is not part of the return; its tables show what "
         "one guess on every win does to it, for a player who always names the same guess "
         "and for one who first reads the four cards lying face up.\n\n";
  for (const MachineSheets& m : machines) {
    out << "## Machine " << m.machine << "\n\n";
    markdownSummary(out, m);
  }
  for (const MachineSheets& m : machines) {
    for (const Sheet& s : m.sheets) markdownSheet(out, s);
  }
  return out.str();
}

std::string formatCsv(const std::vector<MachineSheets>& machines) {
  std::ostringstream out;
  out << "machine,lines,figure,decimal,exact\n";
  for (const MachineSheets& m : machines) {
    for (const Sheet& s : m.sheets) {
      for (const Figure& f : figures(s)) {
        out << s.machine << "," << s.lines << "," << f.name << "," << f.decimalValue << ","
            << f.exactValue << "\n";
      }
    }
  }
  return out.str();
}

std::string formatJson(const std::vector<MachineSheets>& machines) {
  nlohmann::json root = nlohmann::json::array();
  for (const MachineSheets& m : machines) {
    for (const Sheet& s : m.sheets) {
      nlohmann::json sheet;
      sheet["machine"] = s.machine;
      sheet["lines"] = s.lines;
      sheet["outcomes"] = s.outcomes;
      nlohmann::json figs = nlohmann::json::object();
      for (const Figure& f : figures(s)) {
        nlohmann::json entry;
        entry["decimal"] = f.decimalValue;
        if (!f.exactValue.empty()) entry["exact"] = f.exactValue;
        figs[f.name] = entry;
      }
      sheet["figures"] = figs;
      root.push_back(sheet);
    }
  }
  return root.dump(2) + "\n";
}

std::string formatReturnHeader(const std::vector<MachineSheets>& machines) {
  int mostLines = 0;
  for (const auto& m : machine::Machines) mostLines = std::max(mostLines, m.maxLines);
  std::ostringstream out;
  out << "#pragma once\n"
         "// Generated by `tindarels-par --format header`; do not edit by hand (a test compares "
         "it with the\n"
         "// tool's output). The return to player of each machine at each line count it plays "
         "and each bet\n"
         "// index, in tenths of a percent: line wins, the free spins and the treasure game "
         "they lead to;\n"
         "// and the largest win of one spin.\n\n"
         "#include <array>\n\n"
         "namespace machine {\n\n"
      << "inline constexpr int kReturnMachines = " << machines.size() << ";\n"
      << "inline constexpr int kReturnMaxLines = " << mostLines << ";\n"
      << "inline constexpr int kReturnBetLevels = " << bonus::kBetLevels << ";\n\n"
      << "// clang-format off\n"
         "// ReturnPerMille[machine - 1][lines - 1][betIndex]; 0 where a machine plays fewer "
         "lines.\n"
         "inline constexpr std::array<std::array<std::array<int, kReturnBetLevels>, "
         "kReturnMaxLines>,\n"
         "                            kReturnMachines>\n"
         "    ReturnPerMille{{\n";
  for (const MachineSheets& m : machines) {
    out << "        // machine " << m.machine << "\n        {{\n";
    for (int lines = 1; lines <= mostLines; ++lines) {
      out << "            {";
      for (int b = 0; b < bonus::kBetLevels; ++b) {
        int value = 0;
        for (const Sheet& s : m.sheets) {
          if (s.lines == lines) value = returnPerMille(s, b);
        }
        out << (b > 0 ? ", " : "") << value;
      }
      out << "},  // " << lines << "\n";
    }
    out << "        }},\n";
  }
  out << "    }};\n// clang-format on\n\n"
         "// LargestWinTimesBet[machine - 1]: the largest total line win of one spin at the "
         "machine's most\n"
         "// lines, as a multiple of the bet per line.\n"
         "inline constexpr std::array<int, kReturnMachines> LargestWinTimesBet{";
  for (const MachineSheets& m : machines) {
    int largest = 0;
    for (const Sheet& s : m.sheets) largest = std::max(largest, s.maxWin);
    out << (&m == &machines.front() ? "" : ", ") << largest;
  }
  out << "};\n\n}  // namespace machine\n";
  return out.str();
}

std::string format(Format f, const std::vector<MachineSheets>& machines) {
  switch (f) {
    case Format::Text:
      return formatText(machines);
    case Format::Csv:
      return formatCsv(machines);
    case Format::Json:
      return formatJson(machines);
    case Format::Markdown:
      return formatMarkdown(machines);
    case Format::Header:
      return formatReturnHeader(machines);
  }
  return {};
}

}  // namespace par
