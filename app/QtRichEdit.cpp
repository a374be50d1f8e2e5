// placeholder until the Qt adapter lands
