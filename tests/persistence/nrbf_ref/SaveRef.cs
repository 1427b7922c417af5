// Reference side of the save-file interoperability tests: the four save classes as the game declares
// them, written and read with the runtime's own BinaryFormatter. Built by the persistence tests with
// `mcs -out:SaveFixtures.exe`, so the classes live in the library "SaveFixtures, Version=0.0.0.0".
//
//   SaveFixtures.exe write-json IN.json OUT.save   tree from JSON (every list filled with Add)
//   SaveFixtures.exe write-case NAME OUT.save      a built-in tree: dup-string, shared-level, capacity, null-members
//   SaveFixtures.exe read IN.save OUT.json         read with a binder that maps the class names of any library
//   SaveFixtures.exe read-strict IN.save OUT.json  read with no binder: the library string must load as it is
//   SaveFixtures.exe shared IN.save                print how many list slots repeat an object already seen
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
public class GameSave {
  public List<SavedGame> savedGames = new List<SavedGame>();
}

[Serializable]
public class SavedGame {
  public string id;
  public int starEarned;
  public List<SavedScene> savedScenes = new List<SavedScene>();
}

[Serializable]
public class SavedScene {
  public string id;
  public List<SavedLevel> savedLevels = new List<SavedLevel>();
}

[Serializable]
public class SavedLevel {
  public int id;
  public int highestScore;
  public int highestStartNumber;
}

// Maps the four class names, their arrays and the generic list of them to our types, whatever library
// the stream names.
sealed class AnyLibraryBinder : SerializationBinder {
  static Type Element(string name) {
    switch (name) {
      case "GameSave": return typeof(GameSave);
      case "SavedGame": return typeof(SavedGame);
      case "SavedScene": return typeof(SavedScene);
      case "SavedLevel": return typeof(SavedLevel);
    }
    return null;
  }

  public override Type BindToType(string assemblyName, string typeName) {
    const string listPrefix = "System.Collections.Generic.List`1[[";
    if (typeName.StartsWith(listPrefix, StringComparison.Ordinal)) {
      string rest = typeName.Substring(listPrefix.Length);
      int end = rest.IndexOfAny(new[] { ',', ']' });
      Type e = Element(end < 0 ? rest : rest.Substring(0, end).Trim());
      if (e == typeof(SavedGame)) return typeof(List<SavedGame>);
      if (e == typeof(SavedScene)) return typeof(List<SavedScene>);
      if (e == typeof(SavedLevel)) return typeof(List<SavedLevel>);
      return null;
    }
    if (typeName.EndsWith("[]", StringComparison.Ordinal)) {
      Type e = Element(typeName.Substring(0, typeName.Length - 2));
      return e == null ? null : e.MakeArrayType();
    }
    Type t = Element(typeName);
    if (t != null) return t;
    return Type.GetType(typeName + ", " + assemblyName);
  }
}

static class Json {
  // A small reader for the save tree's JSON shape: objects, arrays, strings, integers, null.
  public static object Parse(string text) {
    int pos = 0;
    object v = Value(text, ref pos);
    Skip(text, ref pos);
    if (pos != text.Length) throw new FormatException("trailing JSON at " + pos);
    return v;
  }

  static void Skip(string s, ref int p) {
    while (p < s.Length && char.IsWhiteSpace(s[p])) p++;
  }

  static object Value(string s, ref int p) {
    Skip(s, ref p);
    if (p >= s.Length) throw new FormatException("JSON ends early");
    char c = s[p];
    if (c == '{') {
      p++;
      var d = new Dictionary<string, object>();
      Skip(s, ref p);
      if (s[p] == '}') { p++; return d; }
      while (true) {
        Skip(s, ref p);
        string k = Str(s, ref p);
        Skip(s, ref p);
        if (s[p++] != ':') throw new FormatException("expected : at " + p);
        d[k] = Value(s, ref p);
        Skip(s, ref p);
        char n = s[p++];
        if (n == '}') return d;
        if (n != ',') throw new FormatException("expected , at " + p);
      }
    }
    if (c == '[') {
      p++;
      var l = new List<object>();
      Skip(s, ref p);
      if (s[p] == ']') { p++; return l; }
      while (true) {
        l.Add(Value(s, ref p));
        Skip(s, ref p);
        char n = s[p++];
        if (n == ']') return l;
        if (n != ',') throw new FormatException("expected , at " + p);
      }
    }
    if (c == '"') return Str(s, ref p);
    if (s.Substring(p).StartsWith("null")) { p += 4; return null; }
    int start = p;
    if (s[p] == '-') p++;
    while (p < s.Length && char.IsDigit(s[p])) p++;
    return long.Parse(s.Substring(start, p - start), CultureInfo.InvariantCulture);
  }

  static string Str(string s, ref int p) {
    if (s[p++] != '"') throw new FormatException("expected string at " + p);
    var b = new StringBuilder();
    while (true) {
      char c = s[p++];
      if (c == '"') return b.ToString();
      if (c != '\\') { b.Append(c); continue; }
      char e = s[p++];
      switch (e) {
        case 'n': b.Append('\n'); break;
        case 't': b.Append('\t'); break;
        case 'r': b.Append('\r'); break;
        case 'b': b.Append('\b'); break;
        case 'f': b.Append('\f'); break;
        case 'u': b.Append((char)Convert.ToInt32(s.Substring(p, 4), 16)); p += 4; break;
        default: b.Append(e); break;
      }
    }
  }

  public static void Quote(StringBuilder b, string s) {
    if (s == null) { b.Append("null"); return; }
    b.Append('"');
    foreach (char c in s) {
      if (c == '"') b.Append("\\\"");
      else if (c == '\\') b.Append("\\\\");
      else if (c < 0x20) b.AppendFormat("\\u{0:x4}", (int)c);
      else b.Append(c);
    }
    b.Append('"');
  }
}

static class SaveRef {
  static readonly Encoding Utf8 = new UTF8Encoding(false);

  static List<object> Items(Dictionary<string, object> d, string key) {
    return (List<object>)d[key];
  }

  // Every list is filled with Add and every id is a fresh string object, as the game does it.
  static GameSave FromJson(string text) {
    var root = (Dictionary<string, object>)Json.Parse(text);
    var save = new GameSave();
    foreach (Dictionary<string, object> g in Items(root, "savedGames")) {
      var sg = new SavedGame { id = (string)g["id"], starEarned = checked((int)(long)g["starEarned"]) };
      foreach (Dictionary<string, object> s in Items(g, "savedScenes")) {
        var ss = new SavedScene { id = (string)s["id"] };
        foreach (Dictionary<string, object> l in Items(s, "savedLevels")) {
          ss.savedLevels.Add(new SavedLevel {
            id = checked((int)(long)l["id"]),
            highestScore = checked((int)(long)l["highestScore"]),
            highestStartNumber = checked((int)(long)l["highestStartNumber"]),
          });
        }
        sg.savedScenes.Add(ss);
      }
      save.savedGames.Add(sg);
    }
    return save;
  }

  static string ToJson(GameSave save) {
    var b = new StringBuilder();
    b.Append("{\"savedGames\":[");
    if (save.savedGames != null) {
      for (int i = 0; i < save.savedGames.Count; i++) {
        SavedGame g = save.savedGames[i];
        if (i > 0) b.Append(',');
        b.Append("{\"id\":");
        Json.Quote(b, g.id);
        b.Append(",\"starEarned\":").Append(g.starEarned.ToString(CultureInfo.InvariantCulture));
        b.Append(",\"savedScenes\":[");
        if (g.savedScenes != null) {
          for (int j = 0; j < g.savedScenes.Count; j++) {
            SavedScene s = g.savedScenes[j];
            if (j > 0) b.Append(',');
            b.Append("{\"id\":");
            Json.Quote(b, s.id);
            b.Append(",\"savedLevels\":[");
            if (s.savedLevels != null) {
              for (int k = 0; k < s.savedLevels.Count; k++) {
                SavedLevel l = s.savedLevels[k];
                if (k > 0) b.Append(',');
                b.AppendFormat(CultureInfo.InvariantCulture,
                  "{{\"id\":{0},\"highestScore\":{1},\"highestStartNumber\":{2}}}",
                  l.id, l.highestScore, l.highestStartNumber);
              }
            }
            b.Append("]}");
          }
        }
        b.Append("]}");
      }
    }
    b.Append("]}");
    return b.ToString();
  }

  static SavedLevel Level(int id, int score, int stars) {
    return new SavedLevel { id = id, highestScore = score, highestStartNumber = stars };
  }

  static GameSave Case(string name) {
    var save = new GameSave();
    switch (name) {
      case "dup-string": {
        // One interned string used as a game id and as two scene ids.
        var g = new SavedGame { id = "DUP", starEarned = 1 };
        g.savedScenes.Add(new SavedScene { id = "DUP" });
        g.savedScenes.Add(new SavedScene { id = "DUP" });
        g.savedScenes[0].savedLevels.Add(Level(1, 5, 1));
        save.savedGames.Add(g);
        break;
      }
      case "shared-level": {
        // One level object placed in the lists of two scenes.
        var shared = Level(3, 40, 2);
        var g = new SavedGame { id = new string("G".ToCharArray()), starEarned = 2 };
        var a = new SavedScene { id = new string("A".ToCharArray()) };
        var b = new SavedScene { id = new string("B".ToCharArray()) };
        a.savedLevels.Add(Level(1, 10, 1));
        a.savedLevels.Add(shared);
        b.savedLevels.Add(shared);
        g.savedScenes.Add(a);
        g.savedScenes.Add(b);
        save.savedGames.Add(g);
        break;
      }
      case "capacity": {
        // Lists made with explicit capacities, so arrays are far longer than the counts.
        save.savedGames = new List<SavedGame>(1);
        var g = new SavedGame { id = new string("C".ToCharArray()), starEarned = 0 };
        g.savedScenes = new List<SavedScene>(16);
        var s = new SavedScene { id = new string("S".ToCharArray()) };
        s.savedLevels = new List<SavedLevel>(300);
        s.savedLevels.Add(Level(1, 1, 1));
        s.savedLevels.Add(Level(2, 2, 2));
        g.savedScenes.Add(s);
        save.savedGames.Add(g);
        break;
      }
      case "null-members": {
        // A game without an id and a scene whose level list is null.
        var g = new SavedGame { id = null, starEarned = 4 };
        g.savedScenes.Add(new SavedScene { id = new string("N".ToCharArray()), savedLevels = null });
        save.savedGames.Add(g);
        break;
      }
      default:
        throw new ArgumentException("unknown case " + name);
    }
    return save;
  }

  static void Write(GameSave save, string path) {
    using (var f = File.Create(path)) new BinaryFormatter().Serialize(f, save);
  }

  static GameSave Read(string path, bool binder) {
    var bf = new BinaryFormatter();
    if (binder) bf.Binder = new AnyLibraryBinder();
    using (var f = File.OpenRead(path)) return (GameSave)bf.Deserialize(f);
  }

  static int Shared(GameSave save) {
    var seen = new HashSet<object>(new RefEq());
    int repeats = 0;
    foreach (var g in save.savedGames) {
      if (!seen.Add(g)) repeats++;
      foreach (var s in g.savedScenes) {
        if (!seen.Add(s)) repeats++;
        if (s.savedLevels == null) continue;
        foreach (var l in s.savedLevels) if (!seen.Add(l)) repeats++;
      }
    }
    return repeats;
  }

  sealed class RefEq : IEqualityComparer<object> {
    public new bool Equals(object a, object b) { return ReferenceEquals(a, b); }
    public int GetHashCode(object o) { return System.Runtime.CompilerServices.RuntimeHelpers.GetHashCode(o); }
  }

  static int Main(string[] args) {
    try {
      if (args.Length == 3 && args[0] == "write-json") {
        Write(FromJson(File.ReadAllText(args[1], Utf8)), args[2]);
      } else if (args.Length == 3 && args[0] == "write-case") {
        Write(Case(args[1]), args[2]);
      } else if (args.Length == 3 && (args[0] == "read" || args[0] == "read-strict")) {
        File.WriteAllText(args[2], ToJson(Read(args[1], args[0] == "read")), Utf8);
      } else if (args.Length == 2 && args[0] == "shared") {
        Console.WriteLine(Shared(Read(args[1], true)));
      } else {
        Console.Error.WriteLine("usage: SaveFixtures.exe write-json|write-case|read|read-strict|shared ...");
        return 2;
      }
      return 0;
    } catch (Exception e) {
      Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
      return 1;
    }
  }
}
