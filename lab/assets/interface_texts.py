"""The lab's interface texts in its five languages, in the order of the
language frames of the artwork (en, zh simplified Chinese, tw traditional
Chinese, jp Japanese, ko Korean). draw_symbols.py draws each text into the
frame of its language; the device font of each language is named in FACES.
"""

LANGUAGES = ["en", "zh", "tw", "jp", "ko"]

# The device font each language's texts ask for (the platform's own names;
# the project's fontconfig file maps them to DejaVu Sans and the Noto CJK
# faces).
FACES = {"en": "Helvetica", "zh": "Heiti SC", "tw": "Heiti TC", "jp": "Hiragino Kaku Gothic ProN", "ko": "AppleGothic"}

# Key -> one text per language, in LANGUAGES order.
TEXTS = {
    "welcome": ["Welcome to the lab!", "欢迎来到实验室!", "歡迎來到實驗室!", "実験室へようこそ!", "실험실에 오신 것을 환영합니다!"],
    "welcome_hint": ["Tap the flask to open the shelf of chemicals.", "点一下烧瓶,打开化学品架。",
                     "點一下燒瓶,打開化學品架。", "フラスコをタップして薬品棚を開こう。", "플라스크를 눌러 약품 선반을 여세요."],
    "tools": ["Tools", "工具", "工具", "道具", "도구"],
    "tools_hint": ["Tap a tool to see how it works.", "点一下工具,看看怎么用。", "點一下工具,看看怎麼用。",
                   "道具をタップすると使い方が見られます。", "도구를 누르면 사용법을 볼 수 있어요."],
    "shelf": ["Chemicals", "化学品", "化學品", "薬品", "약품"],
    "card": ["About this chemical", "关于这种化学品", "關於這種化學品", "この薬品について", "이 약품에 대하여"],
    "close": ["Close", "关闭", "關閉", "閉じる", "닫기"],
    # The tools: their names, then one line of help each.
    "Burner": ["Burner", "燃烧器", "燃燒器", "バーナー", "버너"],
    "Match": ["Match", "火柴", "火柴", "マッチ", "성냥"],
    "Lid": ["Lid", "盖子", "蓋子", "ふた", "뚜껑"],
    "Zivuru": ["Pairing", "配对", "配對", "ペアリング", "페어링"],
    "Blender": ["Blender", "搅拌器", "攪拌器", "ミキサー", "블렌더"],
    "Separator": ["Separator", "分离器", "分離器", "分離器", "분리기"],
    "Condensor": ["Cooler", "冷却器", "冷卻器", "冷却器", "냉각기"],
    "Filter": ["Filter", "过滤器", "過濾器", "フィルター", "필터"],
    "Meter": ["Meter", "测量仪", "測量儀", "メーター", "측정기"],
    "Burner_help": ["Drag the burner in along the bottom edge to heat the vessel.",
                    "沿着底边把燃烧器拖进来,给容器加热。", "沿著底邊把燃燒器拖進來,給容器加熱。",
                    "下の端からバーナーを引き出して容器を温めよう。", "아래쪽 가장자리에서 버너를 끌어와 용기를 데우세요."],
    "Match_help": ["Rub the glass with a finger to strike a match.", "用手指擦一擦玻璃,点燃火柴。",
                   "用手指擦一擦玻璃,點燃火柴。", "ガラスを指でこするとマッチに火がつきます。", "손가락으로 유리를 문지르면 성냥에 불이 붙어요."],
    "Lid_help": ["Pull the lid across the top to close the vessel.", "沿着顶边拉过盖子,盖住容器。",
                 "沿著頂邊拉過蓋子,蓋住容器。", "上の端からふたを引いて容器を閉じよう。", "위쪽 가장자리에서 뚜껑을 당겨 용기를 닫으세요."],
    "Zivuru_help": ["Tilt the vessel to pour into a friend's lab nearby.", "倾斜容器,倒进附近朋友的实验室。",
                    "傾斜容器,倒進附近朋友的實驗室。", "容器を傾けて、近くの友だちの実験室に注ごう。", "용기를 기울여 근처 친구의 실험실에 부으세요."],
    "Blender_help": ["Push the blender up from the bottom to crush the pieces.", "从底边推上搅拌器,把固体打碎。",
                     "從底邊推上攪拌器,把固體打碎。", "下からミキサーを押し上げてかけらを砕こう。", "아래에서 블렌더를 밀어 올려 조각을 부수세요."],
    "Separator_help": ["Pull the separator down to keep the layers apart.", "向下拉分离器,把液层分开。",
                       "向下拉分離器,把液層分開。", "分離器を下ろして層を分けよう。", "분리기를 내려 층을 나누세요."],
    "Condensor_help": ["Drag the cooler in along the bottom edge to chill the vessel.",
                       "沿着底边把冷却器拖进来,给容器降温。", "沿著底邊把冷卻器拖進來,給容器降溫。",
                       "下の端から冷却器を引き出して容器を冷やそう。", "아래쪽 가장자리에서 냉각기를 끌어와 용기를 식히세요."],
    "Filter_help": ["Pull the filter across the top: it lets liquid through and holds solids back.",
                    "沿着顶边拉过过滤器:液体通过,固体留下。", "沿著頂邊拉過過濾器:液體通過,固體留下。",
                    "上の端からフィルターを引こう。液体は通り、固体は残ります。", "위쪽에서 필터를 당기세요. 액체는 통과하고 고체는 남아요."],
    "Meter_help": ["Slide the meter in from the right to read temperature, mass and pH.",
                   "从右边滑出测量仪,读出温度、质量和pH。", "從右邊滑出測量儀,讀出溫度、質量和pH。",
                   "右からメーターを引き出すと温度・質量・pHが読めます。", "오른쪽에서 측정기를 밀어 넣으면 온도, 질량, pH를 볼 수 있어요."],
    "tap_to_close": ["Tap to close", "点一下关闭", "點一下關閉", "タップして閉じる", "눌러서 닫기"],
}

TOOLS = ["Zivuru", "Blender", "Burner", "Condensor", "Filter", "Lid", "Match", "Meter", "Separator"]
