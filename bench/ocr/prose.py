"""Prose of our own for the OCR accuracy bench: plain English with digits and punctuation.
Each entry is one paragraph; pages take one or two of them in turn."""

PARAGRAPHS = [
    "The ferry left the harbour at 7:45 on a grey Tuesday morning, carrying 214 passengers, "
    "three bicycles and a crate of lemons that nobody would claim. Halfway across, the captain "
    "announced a delay of 20 minutes; most people sighed, but a small boy cheered loudly.",

    "Mara kept a notebook of every bridge she had crossed. By the end of her second summer it "
    "held 86 entries, each with a date, a rough sketch and a short verdict: sturdy, elegant, "
    "frightening or simply (and rather often) forgettable.",

    "To bake the bread, mix 500 g of flour with 320 ml of warm water, 10 g of salt and a "
    "spoonful of yeast. Knead it for ten minutes, let it rise for about 2 hours, then bake "
    "it at 230 degrees until the crust sounds hollow when you tap it.",

    "Why do old clocks always seem to run a little fast? The answer, said the repairman, is "
    "dust: it thickens the oil, the pendulum swings a shorter arc, and the gears gain perhaps "
    "30 seconds a week. He charged $45 for the cleaning & adjustment.",

    "The village council met in the school hall on 3 March. Items on the agenda: the broken "
    "street lamp on Mill Lane, a request for 12 new benches, and the question of whether the "
    "summer fair should move to June. After 90 minutes of debate, nothing was decided.",

    "Jonas found the map folded inside a library book about whales. It showed an island "
    "shaped like a question mark, a dotted path, and the words 'north of the second well' "
    "written in faded ink. He returned the book but kept a careful copy of the map.",

    "Our quarterly report shows sales of 1,284 units, up 17% from the previous quarter. The "
    "warehouse in Leeds handled 63% of all orders; the rest went through the new site near "
    "Bristol, which opened on 9 October and is still hiring staff.",

    "A good walking stick should reach roughly to your wrist when your arm hangs loosely. Ash "
    "and hazel are light and strong; oak is heavier but lasts for decades. Whatever the wood, "
    "check it for cracks before every long hike in the hills.",

    "The orchestra tuned for what felt like an hour. Then the conductor raised her hands, the "
    "hall fell silent, and the first quiet notes of the violins drifted up towards the "
    "painted ceiling, where 48 golden stars looked down on the audience.",

    "Keep the receipt! Returns are accepted within 28 days, provided the item is unused and in "
    "its original box. Refunds go back to the card used for payment; vouchers cannot be "
    "exchanged for cash, and sale items (marked with a star) are final.",

    "In 1987 the town planted 350 cherry trees along the river. Today about two thirds of them "
    "survive, and every April the banks turn pale pink for a week or so. Visitors come from "
    "far away, although the local bakery insists that its buns are the real attraction.",

    "Measure twice, cut once: the carpenter repeated it like a prayer. His apprentice, eager "
    "and a little careless, learned the lesson the hard way when a 2.4 m plank came out "
    "exactly 15 cm too short for the kitchen shelf.",

    "The note on the shop door said \"Back in 10 minutes\", but the owner had gone home at 4:30. "
    "A neighbour read it aloud, shrugged and said: \"Come back on Monday; he opens at 9.\" "
    "Prices inside were marked down by 25% for the whole week.",
]
